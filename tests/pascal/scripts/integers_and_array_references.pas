// Shifts of Integer values work in 32 bits; dynamic arrays are references that SetLength makes
// unique, records and static arrays are copied; Integer functions refuse what does not fit.
// expect-output:
// 2147483644 -2147483648 -16 1 4294967276
// shared: 2 2
// by value: 7
// after SetLength: 2 5
// static: 1 2
// '99999999999' is not a valid integer value
// default: -1
type
  TNumbers = array of Integer;

procedure Poke(v: TNumbers);
begin
  v[0] := 7;
end;

procedure PokeOpen(v: array of Integer);
begin
  v[0] := 8;
end;

var
  n: Integer;
  big: Int64;
  one: Integer;
  a, b: TNumbers;
  s1, s2: array[0..1] of Integer;
begin
  one := 1;
  n := -8;
  n := n shr 1;
  big := -8;
  big := (big and $FFFFFFFF) - 12;
  WriteLn(IntToStr(n) + ' ' + IntToStr(one shl 31) + ' ' + IntToStr(-4 shl 2) + ' ' + IntToStr(one shl 32)
    + ' ' + IntToStr(big));
  SetLength(a, 2);
  a[0] := 1;
  b := a;
  b[0] := 2;
  WriteLn('shared: ' + IntToStr(a[0]) + ' ' + IntToStr(b[0]));
  Poke(a);
  PokeOpen(a);
  WriteLn('by value: ' + IntToStr(a[0]));
  SetLength(b, 3);
  b[0] := 5;
  a[0] := 2;
  WriteLn('after SetLength: ' + IntToStr(a[0]) + ' ' + IntToStr(b[0]));
  s1[0] := 1;
  s2 := s1;
  s2[0] := 2;
  WriteLn('static: ' + IntToStr(s1[0]) + ' ' + IntToStr(s2[0]));
  try
    n := StrToInt('99999999999');
  except
    WriteLn(GetExceptionMessage);
  end;
  WriteLn('default: ' + IntToStr(StrToIntDef('99999999999', -1)));
end.
