! List-directed READ of 10**6 lines of three INTEGER*4 values.
program lis_read_int3
  implicit none
  integer, parameter :: n = 1000000
  integer :: i, a, b, c, s
  integer(8) :: t0, t1, rate
  s = 0
  open (10, file='int3.txt', status='old')
  call system_clock(t0, rate)
  do i = 1, n
    read (10, *) a, b, c
    s = s + a - b + c
  end do
  close (10)
  call system_clock(t1)
  if (s == 1) print *, s
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
end program
