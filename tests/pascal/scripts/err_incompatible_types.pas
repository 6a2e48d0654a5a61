// A text assigned to an integer is refused when compiling, at the value.
// expect-error: [Error] (5:8): Incompatible types: 'Integer' and 'String'
var x: Integer;
begin
  x := 'abc';
end.
