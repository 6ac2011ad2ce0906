! 10^6 WRITEs of records of three REAL*8, then 10^6 READs of them.
program small
  implicit none
  integer :: i, t0, t1, rate
  real(8) :: x(3), s
  x = [1d0, 2d0, 3d0]
  call system_clock(t0, rate)
  open (10, file='gf_small.dat', form='unformatted', status='replace')
  do i = 0, 999999
    x(1) = i
    write (10) x
  end do
  rewind (10)
  s = 0
  do i = 1, 1000000
    read (10) x
    s = s + x(1)
  end do
  close (10, status='delete')
  call system_clock(t1)
  if (s /= 999999d0 * 1000000d0 / 2) stop 2
  print '(f0.4)', real(t1 - t0) / rate
end program
