; entities to translate: the entity, a space, the character
&amp; &
&lt; <
&gt; >
&quot; "
&nbsp;  
&eacute; é
&uuml; ü
