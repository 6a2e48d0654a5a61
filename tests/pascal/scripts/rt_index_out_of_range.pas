// Reading past the end of a dynamic array; what was written before stays.
// expect-output:
// before
// expect-runtime-error: [Runtime Error] (9:21): Index 3 out of range 0..2
var a: array of Integer;
begin
  SetLength(a, 3);
  WriteLn('before');
  WriteLn(IntToStr(a[3]));
end.
