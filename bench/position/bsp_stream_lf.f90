! BACKSPACE+READ over a formatted sequential file of 100000 lines.
program bsp_stream_lf
  implicit none
  integer, parameter :: n = 100000
  integer :: i
  integer(8) :: t0, t1, rate
  character(len=40) :: line
  integer :: s
  s = 0
  open (10, file='lines.txt', status='old')
  call system_clock(t0, rate)
  do i = 1, n
    read (10, '(A)') line
    backspace (10)
    read (10, '(A)') line
    s = s + len_trim(line)
  end do
  call system_clock(t1)
  close (10)
  if (s == 0) print *, 'nothing read'
  print '(F10.4)', real(t1 - t0, 8) / real(rate, 8)
end program
