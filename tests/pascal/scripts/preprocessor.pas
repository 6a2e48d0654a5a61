// Conditional compilation (DEFINE, IFDEF, IFNDEF, ELSE, ENDIF, nested) and an include file.
// expect-output:
// defined
// not other
// nested ok
// from include: 5
{$DEFINE FEATURE}
{$I include/helper.inc}
begin
{$IFDEF FEATURE}
  WriteLn('defined');
{$ELSE}
  WriteLn('missing');
{$ENDIF}
{$IFNDEF OTHER}
  WriteLn('not other');
{$ENDIF}
{$IFDEF OTHER}
  {$IFDEF FEATURE} WriteLn('wrong'); {$ENDIF}
{$ELSE}
  {$IFDEF FEATURE} WriteLn('nested ok'); {$ENDIF}
{$ENDIF}
  WriteLn('from include: ' + IntToStr(HelperValue));
end.
