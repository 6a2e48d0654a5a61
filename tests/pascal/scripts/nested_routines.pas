// Routines declared inside routines: the parent's locals, var parameters and Result read and written from inside, two levels, siblings, forward, recursion and Exit.
// expect-output:
// total 6, counter 16
// sum 55, calls 10
// grandchild 111
// sibling 4
// even(10) True, odd(7) True
// exit left only Check: 1 2
// early 5
// Twice: 42 hihi
// items 1-2-3
// doubled 6
// Result from inside 30
program NestedRoutines;

type TInts = array of Integer;

var Counter: Integer;

function BoolToText(b: Boolean): string;
begin
  if b then Result := 'True' else Result := 'False';
end;

procedure Accumulate(var total: Integer; n: Integer);
var step: Integer;

  procedure AddStep;
  begin
    total := total + step;
    step := step + 1;
    n := n - 1;
  end;

begin
  step := 1;
  while n > 0 do
    AddStep;
  Counter := Counter + total;
end;

function SumTo(n: Integer): Integer;
var calls: Integer;

  function Sum(k: Integer): Integer;
  begin
    calls := calls + 1;
    if k = 0 then
      Exit(0);
    Result := k + Sum(k - 1);
  end;

begin
  calls := -1;
  SumTo := Sum(n);
  WriteLn(Format('sum %d, calls %d', [Result, calls]));
end;

function Outer: Integer;
var a: Integer;

  procedure Middle;
  var b: Integer;

    procedure Inner;
    begin
      a := a + 100;
      b := b + 10;
      Outer := a + b;
    end;

  begin
    b := 1;
    Inner;
    Result := Result + b - 11;
  end;

begin
  a := 0;
  Middle;
end;

function Siblings: Integer;
var x: Integer;

  procedure First;
  begin
    x := x + 1;
  end;

  procedure Second;
  begin
    First;
    x := x * 2;
  end;

begin
  x := 1;
  Second;
  Result := x;
end;

procedure Parity(n, m: Integer);

  function IsOdd(k: Integer): Boolean; forward;

  function IsEven(k: Integer): Boolean;
  begin
    if k = 0 then Result := True else Result := IsOdd(k - 1);
  end;

  function IsOdd(k: Integer): Boolean;
  begin
    if k = 0 then Result := False else Result := IsEven(k - 1);
  end;

begin
  WriteLn(Format('even(%d) %s, odd(%d) %s', [n, BoolToText(IsEven(n)), m, BoolToText(IsOdd(m))]));
end;

procedure Leave;
var trail: string;

  procedure Check(k: Integer);
  begin
    trail := trail + ' ' + IntToStr(k);
    if k > 0 then
      Exit;
    trail := trail + ' never';
  end;

begin
  trail := 'exit left only Check:';
  Check(1);
  Check(2);
  WriteLn(trail);
end;

function Early: Integer;

  procedure SetAndLeave;
  begin
    Result := 5;
    Exit;
  end;

begin
  Result := 0;
  SetAndLeave;
end;

procedure PassAlong(var n: Integer);
var s: string;

  procedure Hand(var k: Integer);
  begin
    s := 'hi';
    Twice(k, s);
  end;

begin
  Hand(n);
  WriteLn(Format('Twice: %d %s', [n, s]));
end;

procedure Items(const list: array of Integer);
var text: string;

  procedure Add(i: Integer);
  begin
    if text <> '' then
      text := text + '-';
    text := text + IntToStr(list[i]);
  end;

var i: Integer;
begin
  for i := Low(list) to High(list) do
    Add(i);
  WriteLn('items ' + text);
end;

procedure Doubled(var values: TInts);

  procedure DoubleAll;
  var i: Integer;
  begin
    for i := 0 to High(values) do
      values[i] := values[i] * 2;
  end;

begin
  DoubleAll;
end;

function FromInside: Integer;

  procedure Set10;
  begin
    Result := 10;
  end;

  procedure Triple;
  begin
    Result := Result * 3;
  end;

begin
  Set10;
  Triple;
end;

var total, n: Integer;
    arr: TInts;
begin
  Counter := 10;
  total := 0;
  Accumulate(total, 3);
  WriteLn(Format('total %d, counter %d', [total, Counter]));
  SumTo(10);
  WriteLn('grandchild ' + IntToStr(Outer));
  WriteLn('sibling ' + IntToStr(Siblings));
  Parity(10, 7);
  Leave;
  WriteLn('early ' + IntToStr(Early));
  n := 21;
  PassAlong(n);
  SetLength(arr, 3);
  arr[0] := 1; arr[1] := 2; arr[2] := 3;
  Items(arr);
  Doubled(arr);
  WriteLn('doubled ' + IntToStr(arr[0] + arr[1]));
  WriteLn('Result from inside ' + IntToStr(FromInside));
end.
