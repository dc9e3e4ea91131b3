# An array sort: quicksort on an integer array, with recursion and element access.
import sys

sys.setrecursionlimit(10000)
N = 100000
a = [0] * N


def quick_sort(lo, hi):
    i = lo
    j = hi
    p = a[(lo + hi) // 2]
    while True:
        while a[i] < p:
            i = i + 1
        while a[j] > p:
            j = j - 1
        if i <= j:
            t = a[i]
            a[i] = a[j]
            a[j] = t
            i = i + 1
            j = j - 1
        if i > j:
            break
    if lo < j:
        quick_sort(lo, j)
    if i < hi:
        quick_sort(i, hi)


seed = 1
for i in range(N):
    seed = (seed * 75 + 74) % 65537
    a[i] = seed
quick_sort(0, N - 1)
for i in range(1, N):
    if a[i - 1] > a[i]:
        print("not sorted")
print(str(a[0]) + " " + str(a[N // 2]) + " " + str(a[N - 1]))
