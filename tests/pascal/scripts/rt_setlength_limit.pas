// A huge SetLength is refused with the limit in the message.
// expect-runtime-error: [Runtime Error] (5:3): SetLength: length 100000000 outside the limit of 0..4194304
var a: array of Integer;
begin
  SetLength(a, 100000000);
end.
