{ An array sort: quicksort on an integer array, with recursion and element access. }
const
  N = 100000;
var
  a: array[0..99999] of Integer;
  i, seed: Integer;

procedure QuickSort(lo, hi: Integer);
var
  i, j, p, t: Integer;
begin
  i := lo;
  j := hi;
  p := a[(lo + hi) div 2];
  repeat
    while a[i] < p do i := i + 1;
    while a[j] > p do j := j - 1;
    if i <= j then
    begin
      t := a[i];
      a[i] := a[j];
      a[j] := t;
      i := i + 1;
      j := j - 1;
    end;
  until i > j;
  if lo < j then QuickSort(lo, j);
  if i < hi then QuickSort(i, hi);
end;

begin
  seed := 1;
  for i := 0 to N - 1 do
  begin
    seed := (seed * 75 + 74) mod 65537;
    a[i] := seed;
  end;
  QuickSort(0, N - 1);
  for i := 1 to N - 1 do
    if a[i - 1] > a[i] then
      WriteLn('not sorted');
  WriteLn(IntToStr(a[0]) + ' ' + IntToStr(a[N div 2]) + ' ' + IntToStr(a[N - 1]));
end.
