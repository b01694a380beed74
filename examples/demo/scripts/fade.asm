; The fade script: its entry draws the demo's picture through its "_" mask, which fades it out to
; the right, onto a black page of its own and shows that page at 0, 380 on the screen.
.lines 20
.entry main

main:
    line 6
    locals int int
    push 100
    push 200
    builtin page_create 2
    set_pop int local 0
    line 11
    pushs "demo_fade"
    load int local 0
    builtin_pop pic_unpack 2
    line 14
    load int local 0
    builtin sprite_create 1
    set_pop int local 1
    push 380
    push 0
    load int local 1
    builtin_pop sprite_move 3
    ret
