; numeric character references
&#38; &
&#60; <
&#62; >
&#160;  
&#8211; –
&#8212; —
