! RANDOM_NUMBER filling an array of 10**8 REAL*8, timed by itself: the array
! is touched first so that only the generator is measured.
program random_fill
  implicit none
  integer, parameter :: n = 100000000
  real(8), allocatable :: a(:)
  integer(8) :: t0, t1, rate
  allocate (a(n))
  a = 0
  call system_clock(t0, rate)
  call random_number(a)
  call system_clock(t1)
  write (*, '(f0.6)') sum(a(1:n:1000)) * 0
  write (*, '(f12.6)') real(t1 - t0, 8) / real(rate, 8)
end program random_fill
