{ Nothing: the start-up of the engine, taken off every other program's time. }
begin
end.
