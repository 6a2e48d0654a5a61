// Recursion of a nested routine counts against the call depth limit like any other call.
// expect-runtime-error: [Runtime Error] (9:5): Call depth limit of 100000 nested calls exceeded
procedure Parent;
var depth: Integer;

  procedure Dive;
  begin
    depth := depth + 1;
    Dive;
  end;

begin
  Dive;
end;
begin
  Parent;
end.
