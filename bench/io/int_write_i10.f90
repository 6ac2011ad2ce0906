! 10**6 internal WRITEs of one INTEGER*4 with '(I10)'.
program int_write_i10
  implicit none
  integer, parameter :: n = 1000000
  integer :: i, s
  integer(8) :: t0, t1, rate
  character(len=10) :: c
  s = 0
  call system_clock(t0, rate)
  do i = 1, n
    write (c, '(I10)') i * 7
    s = s + ichar(c(10:10))
  end do
  call system_clock(t1)
  if (s == 1) print *, s
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
end program
