<b> /colour="red on yellow", <i>
</b>
; comment, <c>
<d> /description "one, two" /play media
