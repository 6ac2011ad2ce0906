! 10**4 namelist WRITEs of one group, then 10**4 READs of the same file;
! prints the seconds of each phase on its own line.
program nml_group
  implicit none
  integer, parameter :: n = 10000
  integer*4 :: i4, k
  real*8 :: x, a(100)
  character(len=16) :: c
  logical :: l(10)
  integer(8) :: t0, t1, t2, rate
  namelist /grp/ i4, x, c, a, l
  c = 'namelist value'
  l = .true.
  l(3) = .false.
  open (10, file='nml_gfortran.txt', status='replace')
  call system_clock(t0, rate)
  do k = 1, n
    i4 = k
    x = real(k, 8) / 7.0d0
    do i4 = 1, 100
      a(i4) = real(k + i4, 8) * 0.37d0
    end do
    i4 = k
    write (10, nml=grp)
  end do
  close (10)
  call system_clock(t1)
  open (10, file='nml_gfortran.txt', status='old')
  do k = 1, n
    read (10, nml=grp)
  end do
  close (10)
  call system_clock(t2)
  if (i4 /= n) print *, 'bad read', i4
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
  print '(F10.4)', real(t2 - t1, 8) / real(rate, 8)
end program
