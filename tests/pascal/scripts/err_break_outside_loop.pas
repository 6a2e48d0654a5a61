// Break is only allowed inside a loop.
// expect-error: [Error] (4:3): 'break' outside of a loop
begin
  break;
end.
