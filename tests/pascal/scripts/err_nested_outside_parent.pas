// A nested routine is not visible outside the routine it is declared in.
// expect-error: [Error] (13:3): Unknown identifier 'Helper'
procedure Parent;

  procedure Helper;
  begin
  end;

begin
  Helper;
end;
begin
  Helper;
end.
