! Formatted READ back of the '(3ES24.16)' file.
program fmt_read_es
  implicit none
  integer, parameter :: n = 1000000
  integer :: i
  integer(8) :: t0, t1, rate
  real(8) :: a, b, c, s
  s = 0
  open (10, file='fmt_es.txt', status='old')
  call system_clock(t0, rate)
  do i = 1, n, 3
    read (10, '(3ES24.16)') a, b, c
    s = s + a + b + c
  end do
  close (10)
  call system_clock(t1)
  if (s == 12345.0d0) print *, s
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
end program
