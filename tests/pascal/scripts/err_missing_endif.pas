// An IFDEF without its ENDIF.
// expect-error: [Error] (3:1): Missing {$ENDIF}
{$IFDEF NEVER}
begin
end.
