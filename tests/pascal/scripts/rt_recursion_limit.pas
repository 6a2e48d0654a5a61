// Unbounded recursion ends in a runtime error with the limit, not in a crash.
// expect-runtime-error: [Runtime Error] (5:3): Call depth limit of 100000 nested calls exceeded
procedure Dive(n: Integer);
begin
  Dive(n + 1);
end;
begin
  Dive(0);
end.
