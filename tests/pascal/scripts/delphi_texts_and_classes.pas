// Texts that follow Delphi where Free Pascal differs, and the classes of the engine's own errors.
// expect-output:
// 1E20 1E-5 0.0001 1E15 100000000000000 -2.5E-7 0.333333333333333
// EConvertError: '99999999999' is not a valid integer value
// EConvertError: 'abc' is not a valid floating point value
// ERangeError: Index 5 out of range 0..2
// EDivByZero: Division by zero
// EAssertionFailed: total must be positive
// halting
var
  a: array of Integer;
  n, zero: Integer;
begin
  WriteLn(FloatToStr(1e20) + ' ' + FloatToStr(0.00001) + ' ' + FloatToStr(0.0001) + ' ' + FloatToStr(1e15)
    + ' ' + FloatToStr(1e14) + ' ' + FloatToStr(-2.5e-7) + ' ' + FloatToStr(1 / 3));
  try
    n := StrToInt('99999999999');
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  try
    WriteLn(FloatToStr(StrToFloat('abc')));
  except
    on E: EConvertError do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  SetLength(a, 3);
  try
    a[5] := 1;
  except
    on E: ERangeError do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  zero := 0;
  try
    n := 1 div zero;
  except
    on E: EIntError do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  try
    Assert(n < 0, 'total must be positive');
  except
    on E: EAssertionFailed do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  WriteLn('halting');
  Halt;
  WriteLn('not reached');
end.
