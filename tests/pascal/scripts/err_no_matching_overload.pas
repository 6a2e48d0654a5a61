// A call that none of the overloaded versions takes is refused at compile time.
// expect-error: [Error] (11:3): There is no overloaded version of 'Show' that can be called with these arguments
procedure Show(n: Integer); overload;
begin
end;
procedure Show(const s: string; n: Integer); overload;
begin
end;
var b: Boolean;
begin
  Show(b);
end.
