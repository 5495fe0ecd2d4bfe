&gt; >
&eacute; #233
&bad; #zz
