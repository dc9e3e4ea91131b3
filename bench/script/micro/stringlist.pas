{ A string list: add, sort, find, index and join. }
var
  L: TStringList;
  i, n, k: Integer;
begin
  L := TStringList.Create;
  for i := 1 to 100000 do
    L.Add('item' + IntToStr(i * 7919 mod 100003));
  L.Sorted := True; { sorts the list; IndexOf then searches by halving }
  n := 0;
  for i := 0 to L.Count - 1 do
    n := n + Length(L[i]);
  for i := 1 to 100000 do
    if L.IndexOf('item' + IntToStr(i)) >= 0 then
      n := n + 1;
  WriteLn(IntToStr(n) + ' ' + L[0] + ' ' + L[L.Count - 1] + ' ' + IntToStr(Length(L.Text)));
  L.Free;
end.
