! The workloads of reduction_workloads.cpp compiled with gfortran -O2: the
! same 4000 x 4000 REAL*8 array and LOGICAL*4 mask, each reduction best of
! five. Prints one line per workload: name and seconds.
program reduction_loops
  implicit none
  integer, parameter :: n = 4000
  real(8), allocatable :: a(:,:), r(:)
  logical(4), allocatable :: m(:,:)
  integer :: i, j
  allocate(a(n, n), m(n, n), r(n))
  do j = 1, n
    do i = 1, n
      a(i, j) = 1d0 + dble(mod(int(i - 1, 8) * 7919_8 + int(j - 1, 8) * 104729_8, 1000_8)) * 1d-7
      m(i, j) = mod(i + j - 2, 3) /= 0
    end do
  end do
  call run('sum_dim1', 1)
  call run('sum_dim2', 2)
  call run('maxval_dim1', 3)
  call run('maxval_dim2', 4)
  call run('product_dim1', 5)
  call run('product_dim2', 6)
  call run('masked_maxval_dim1', 7)
contains
  subroutine run(name, which)
    character(*), intent(in) :: name
    integer, intent(in) :: which
    integer(8) :: t0, t1, rate
    real(8) :: best, s
    integer :: rep
    best = 1d30
    do rep = 1, 5
      call system_clock(t0, rate)
      select case (which)
      case (1); r = sum(a, dim=1)
      case (2); r = sum(a, dim=2)
      case (3); r = maxval(a, dim=1)
      case (4); r = maxval(a, dim=2)
      case (5); r = product(a, dim=1)
      case (6); r = product(a, dim=2)
      case (7); r = maxval(a, dim=1, mask=m)
      end select
      call system_clock(t1)
      s = dble(t1 - t0) / dble(rate)
      if (r(n / 2) == -1d0) print *, r(1)
      best = min(best, s)
    end do
    print '(A, 1X, F0.4)', name, best
  end subroutine run
end program reduction_loops
