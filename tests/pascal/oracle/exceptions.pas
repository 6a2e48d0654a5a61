program Exceptions;
{$APPTYPE CONSOLE}
uses SysUtils;
type
  EAppError = class(Exception);
  EDetail = class(EAppError);
var
  n, z: Integer;
  log: string;

procedure Check(v: Integer);
begin
  if v < 0 then
    raise EDetail.CreateFmt('negative: %d', [v]);
  if v = 0 then
    raise EAppError.Create('zero');
end;

begin
  try
    n := StrToInt('12a');
  except
    on E: EConvertError do
      WriteLn('convert ', E.ClassName);
  end;
  z := 0;
  try
    n := 100 div z;
  except
    on E: EDivByZero do
      WriteLn(E.ClassName, ': ', E.Message);
  end;
  try
    Check(-5);
  except
    on E: EDetail do
      WriteLn('detail ', E.Message);
    on E: EAppError do
      WriteLn('app ', E.Message);
  end;
  try
    Check(0);
  except
    on E: EDetail do
      WriteLn('detail ', E.Message);
    on E: EAppError do
      WriteLn('app ', E.Message, ' ', E is EAppError, ' ', E is EDetail);
  end;
  log := '';
  try
    try
      log := log + 'a';
      Check(0);
      log := log + 'b';
    finally
      log := log + 'c';
    end;
  except
    on E: Exception do
      log := log + 'd';
  end;
  WriteLn(log);
  try
    try
      raise EAppError.Create('inner');
    except
      on E: EConvertError do
        WriteLn('not here');
    end;
  except
    on E: Exception do
      WriteLn('outer got ', E.Message);
  end;
  try
    raise Exception.Create('plain');
  except
    on EAppError do
      WriteLn('no');
  else
    WriteLn('else part');
  end;
  try
    Check(1);
    WriteLn('no error');
  except
    WriteLn('unexpected');
  end;
end.
