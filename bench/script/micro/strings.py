# String concatenation, Copy and Pos.
s = ""
for i in range(1, 20001):
    s = s + chr(97 + i % 26)
n = 0
for i in range(1, 1000001):
    start = i % 19000
    t = s[start:start + 40]
    if t.find("xyz") >= 0:
        n = n + 1
    n = n + len(t) - 40
print(n)
