; tags that mark sections, headings and paragraphs
<section*>
</section>
<chapter*>
</chapter>
<heading>
</heading>
<para>
</para>
