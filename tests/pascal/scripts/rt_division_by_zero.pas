// Integer division by zero is a runtime error at the operator.
// expect-runtime-error: [Runtime Error] (6:10): Division by zero
var a, b: Integer;
begin
  a := 1; b := 0;
  a := a div b;
end.
