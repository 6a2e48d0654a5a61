// Names resolve innermost first: a nested routine's locals, parameters and its own name hide those of its parents and of the script, and the parent's keep their values.
// expect-output:
// inner n 7, inner Mark 1
// parent n 3
// local Report
// script n 100
// script Report
// q2 q1 q0 q0 q1 q2
var n: Integer;
    trail: string;

procedure Report;
begin
  WriteLn('script Report');
end;

procedure Parent;
var n: Integer;
    Mark: string;

  procedure Child(Mark: Integer);
  var n: Integer;
  begin
    n := 7;
    WriteLn(Format('inner n %d, inner Mark %d', [n, Mark]));
  end;

  procedure Report;
  begin
    WriteLn('local Report');
  end;

begin
  n := 3;
  Mark := 'x';
  Child(1);
  WriteLn(Format('parent n %d', [n]));
  Report;
end;

// Each running call of Walk has its own x; Show must see the x of the call that it belongs to.
procedure Walk(depth: Integer);
var x: Integer;

  procedure Show;
  begin
    trail := trail + ' q' + IntToStr(x);
    if x > 0 then
      Walk(x - 1);
    trail := trail + ' q' + IntToStr(x);
  end;

begin
  x := depth;
  Show;
end;

begin
  n := 100;
  Parent;
  WriteLn(Format('script n %d', [n]));
  Report;
  Walk(2);
  WriteLn(Trim(trail));
end.
