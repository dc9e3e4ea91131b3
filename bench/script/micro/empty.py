# Nothing: the start-up of the interpreter, taken off every other program's time.
