! BACKSPACE+READ over an unformatted sequential file of 100000 records.
program bsp_variable
  implicit none
  integer, parameter :: n = 100000
  integer :: i
  integer(8) :: t0, t1, rate, v, s
  s = 0
  open (10, file='variable.dat', form='unformatted', status='old')
  call system_clock(t0, rate)
  do i = 1, n
    read (10) v
    backspace (10)
    read (10) v
    s = s + v
  end do
  call system_clock(t1)
  close (10)
  if (s /= int(n, 8) * (n + 1) / 2) print *, 'wrong sum', s
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
end program
