// An unknown name is reported at its line and column.
// expect-error: [Error] (5:3): Unknown identifier 'Foo'
var x: Integer;
begin
  Foo := 1;
end.
