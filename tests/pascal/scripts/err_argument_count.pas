// A call to a host routine with the wrong number of arguments.
// expect-error: [Error] (4:3): Invalid number of parameters for 'Twice'
begin
  Twice(1);
end.
