// Many allowed allocations that add up past the memory budget end in a runtime error.
// expect-runtime-error: [Runtime Error] (8:5): Memory limit of 8388608 array items exceeded
var a: array of array of Integer; i: Integer;
begin
  SetLength(a, 1000);
  for i := 0 to 999 do
  begin
    SetLength(a[i], 3000000);
  end;
end.
