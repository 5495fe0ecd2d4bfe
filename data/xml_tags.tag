; XML mark-up to keep: texts, divisions, sentences and words
<text*>
</text>
<div*>
</div>
<s*>
</s>
<w*>
</w>
<head>
</head>
