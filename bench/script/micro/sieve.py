# A loop with array access: the primes below 1,000,000 by the sieve, counted.
N = 1000000
composite = [False] * (N + 1)
for i in range(0, N + 1):
    composite[i] = False
count = 0
for i in range(2, N + 1):
    if not composite[i]:
        count = count + 1
        j = i + i
        while j <= N:
            composite[j] = True
            j = j + i
print(count)
