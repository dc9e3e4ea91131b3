{ A loop with array access: the primes below 1,000,000 by the sieve, counted. }
const
  N = 1000000;
var
  composite: array[0..1000000] of Boolean;
  i, j, count: Integer;
begin
  for i := 0 to N do
    composite[i] := False;
  count := 0;
  for i := 2 to N do
    if not composite[i] then
    begin
      count := count + 1;
      j := i + i;
      while j <= N do
      begin
        composite[j] := True;
        j := j + i;
      end;
    end;
  WriteLn(count);
end.
