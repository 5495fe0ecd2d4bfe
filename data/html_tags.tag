; HTML tags to keep, one per line
<html>
</html>
<head>
</head>
<title>
</title>
<body>
</body>
<h1>
</h1>
<h2>
</h2>
<p>
</p>
<b>
</b>
<i>
</i>
<a *>
</a>
