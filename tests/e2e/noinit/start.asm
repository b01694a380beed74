; A start script without "$init@GLOBAL": the program says so and ends in order.
.lines 5
.entry main
main:
    ret
