// try/except catches runtime errors, host errors and raised texts; finally always runs; raise; passes the error on.
// expect-output:
// caught: Division by zero
// caught: disk full
// caught: mine
// finally ran
// outer: again
// re-raised: inner
// after
var a: Integer;
begin
  a := 0;
  try
    a := 10 div a;
  except
    WriteLn('caught: ' + GetExceptionMessage);
  end;
  try
    Fail('disk full');
  except
    WriteLn('caught: ' + GetExceptionMessage);
  end;
  try
    raise Exception.Create('mine');
  except
    WriteLn('caught: ' + GetExceptionMessage);
  end;
  try
    try
      raise 'again';
    finally
      WriteLn('finally ran');
    end;
  except
    WriteLn('outer: ' + GetExceptionMessage);
  end;
  try
    try
      Fail('inner');
    except
      raise;
    end;
  except
    WriteLn('re-raised: ' + GetExceptionMessage);
  end;
  WriteLn('after');
end.
