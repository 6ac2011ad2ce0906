! List-directed WRITE of 10**6 REAL*8 values to a file, one per statement.
program lis_write_real8
  implicit none
  integer, parameter :: n = 1000000
  integer :: i
  integer(8) :: t0, t1, rate
  real(8) :: x
  open (10, file='lis_real8.txt', status='replace')
  call system_clock(t0, rate)
  do i = 1, n
    x = real(i, 8) * 1.0000001d0 / 7.0d0
    write (10, *) x
  end do
  close (10)
  call system_clock(t1)
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
end program
