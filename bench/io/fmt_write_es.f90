! Formatted WRITE of 10**6 REAL*8 values with '(3ES24.16)', three per record.
program fmt_write_es
  implicit none
  integer, parameter :: n = 1000000
  integer :: i
  integer(8) :: t0, t1, rate
  real(8) :: a, b, c
  open (10, file='fmt_es.txt', status='replace')
  call system_clock(t0, rate)
  do i = 1, n, 3
    a = real(i, 8) / 7.0d0
    b = real(i + 1, 8) * 3.3d-5
    c = -real(i + 2, 8) * 1.0d7 / 3.0d0
    write (10, '(3ES24.16)') a, b, c
  end do
  close (10)
  call system_clock(t1)
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
end program
