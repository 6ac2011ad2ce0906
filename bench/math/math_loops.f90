! The workloads of math_calls.cpp compiled with gfortran -O2: 10^7
! evaluations of each over the same 1024 arguments, best of five. Prints one
! line per workload: name and seconds.
program math_loops
  implicit none
  integer, parameter :: ncalls = 10000000, nvalues = 1024
  real(8) :: x(0:nvalues-1), y(0:nvalues-1), t
  complex(4) :: c8(0:nvalues-1), d8(0:nvalues-1)
  complex(8) :: c16(0:nvalues-1), d16(0:nvalues-1)
  integer :: i
  do i = 0, nvalues - 1
    t = (i + 0.5d0) / nvalues
    x(i) = 0.1d0 + 3d0 * t
    y(i) = -2d0 + 4d0 * t
    c8(i) = cmplx(0.5d0 + t, 1.5d0 - t, 4)
    d8(i) = cmplx(2d0 - t, 0.25d0 + t, 4)
    c16(i) = cmplx(0.5d0 + t, 1.5d0 - t, 8)
    d16(i) = cmplx(2d0 - t, 0.25d0 + t, 8)
  end do
  call run('sin_d', 1)
  call run('exp_d', 2)
  call run('log_d', 3)
  call run('dpowd', 4)
  call run('dpowi', 5)
  call run('cpowc', 6)
  call run('dcpowdc', 7)
  call run('cdivc', 8)
  call run('dcdivdc', 9)
  call run('abs_c', 10)
  call run('abs_dc', 11)
contains
  subroutine run(name, which)
    character(*), intent(in) :: name
    integer, intent(in) :: which
    integer(8) :: c0, c1, rate
    real(8) :: best, secs, s
    integer :: rep, k, j
    best = 1d30
    do rep = 1, 5
      s = 0
      call system_clock(c0, rate)
      select case (which)
      case (1)
        do k = 0, ncalls - 1
          s = s + sin(x(iand(k, nvalues - 1)))
        end do
      case (2)
        do k = 0, ncalls - 1
          s = s + exp(x(iand(k, nvalues - 1)))
        end do
      case (3)
        do k = 0, ncalls - 1
          s = s + log(x(iand(k, nvalues - 1)))
        end do
      case (4)
        do k = 0, ncalls - 1
          j = iand(k, nvalues - 1)
          s = s + x(j) ** y(j)
        end do
      case (5)
        do k = 0, ncalls - 1
          j = iand(k, nvalues - 1)
          s = s + x(j) ** (iand(j, 15) - 7)
        end do
      case (6)
        do k = 0, ncalls - 1
          j = iand(k, nvalues - 1)
          s = s + real(c8(j) ** d8(j))
        end do
      case (7)
        do k = 0, ncalls - 1
          j = iand(k, nvalues - 1)
          s = s + real(c16(j) ** d16(j))
        end do
      case (8)
        do k = 0, ncalls - 1
          j = iand(k, nvalues - 1)
          s = s + real(c8(j) / d8(j))
        end do
      case (9)
        do k = 0, ncalls - 1
          j = iand(k, nvalues - 1)
          s = s + real(c16(j) / d16(j))
        end do
      case (10)
        do k = 0, ncalls - 1
          s = s + abs(c8(iand(k, nvalues - 1)))
        end do
      case (11)
        do k = 0, ncalls - 1
          s = s + abs(c16(iand(k, nvalues - 1)))
        end do
      end select
      call system_clock(c1)
      secs = real(c1 - c0, 8) / real(rate, 8)
      if (secs < best) best = secs
      if (s == 42d0) print *, s
    end do
    print '(A, 1X, F0.4)', name, best
  end subroutine run
end program math_loops
