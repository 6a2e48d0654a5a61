// Nested routines see only the siblings declared before them, as at the script's level.
// expect-error: [Error] (7:5): Unknown identifier 'Later'
procedure Parent;

  procedure Earlier;
  begin
    Later;
  end;

  procedure Later;
  begin
  end;

begin
  Earlier;
end;
begin
  Parent;
end.
