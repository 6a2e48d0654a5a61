// An error raised by a host routine ends the run with its text at the call.
// expect-output:
// start
// expect-runtime-error: [Runtime Error] (7:3): disk full
begin
  WriteLn('start');
  Fail('disk full');
  WriteLn('never');
end.
