// A raised exception that nobody catches.
// expect-runtime-error: [Runtime Error] (4:3): bad news
begin
  raise Exception.Create('bad ' + 'news');
end.
