! WRITE then READ of 8 records of REAL*8 (UNF_MIB MiB in all, default 1024),
! as bench/unformatted/run.sh times it; the conversion comes from -fconvert.
program large
  implicit none
  integer, parameter :: nrec = 8
  integer(8) :: n, i, total
  integer :: r, t0, t1, rate
  character(len=16) :: env
  real(8), allocatable :: x(:)
  call get_environment_variable('UNF_MIB', env)
  total = 1024
  if (len_trim(env) > 0) read (env, *) total
  n = total * 1024 * 1024 / 8 / nrec
  allocate (x(n))
  do i = 1, n
    x(i) = (i - 1) * 0.25d0
  end do
  call system_clock(t0, rate)
  open (10, file='gf_bench.dat', form='unformatted', status='replace')
  do r = 1, nrec
    write (10) x
  end do
  rewind (10)
  do r = 1, nrec
    read (10) x
  end do
  close (10, status='delete')
  call system_clock(t1)
  print '(f0.4)', real(t1 - t0) / rate
end program
