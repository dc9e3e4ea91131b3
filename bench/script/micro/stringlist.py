# A string list: add, sort, find, index and join.
import bisect

items = []
for i in range(1, 100001):
    items.append("item" + str(i * 7919 % 100003))
items.sort()
n = 0
for i in range(len(items)):
    n = n + len(items[i])
# A sorted list is searched by halving, as the string list's IndexOf does when it is sorted.
for i in range(1, 100001):
    key = "item" + str(i)
    k = bisect.bisect_left(items, key)
    if k < len(items) and items[k] == key:
        n = n + 1
text = "\r\n".join(items) + "\r\n"
print(str(n) + " " + items[0] + " " + items[-1] + " " + str(len(text)))
